// The art layers live in the styles library; this unit only checks that the
// level model's view of them compiles on its own.
#include "editor/style_seam.h"
