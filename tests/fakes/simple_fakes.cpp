#include "fakes/simple_fakes.h"
