#include <quom/MachineInterface.h>

// The interface version the host speaks; libraries reporting another one
// are used after a warning.
int HostMachineInterfaceVersion() { return QUOM_MACHINE_INTERFACE_VERSION; }
