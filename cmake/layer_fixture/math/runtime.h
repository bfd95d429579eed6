// Math knows the value types, not the runtime.
#include <d3d9.h>
