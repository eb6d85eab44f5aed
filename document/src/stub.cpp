// Placeholder until the layer lands.
#include "pptx/pptx.h"
