// A machine library that forgot to export GetInfo.
#include <quom/MachineInterface.h>

extern "C" QUOM_EXPORT CMachinePlugin* CreateMachine() { return new CMachinePlugin; }
