# The loopback socket-port test loads the real socket service at run time.
add_dependencies(socket_port_loopback_test kxtcpip)
