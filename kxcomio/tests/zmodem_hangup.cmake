# The hang-up test opens loopback TCP ports through the real socket service.
add_dependencies(zmodem_hangup_test kxtcpip)
