// The socket service that the communications library loads by name when a socket port is
// opened. Its entry points arrive with socket ports; until then it loads and offers nothing.
namespace kxtcpip {
}
