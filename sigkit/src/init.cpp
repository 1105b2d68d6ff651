// placeholder until the primitives land
#include <sigkit/sigkit.h>
