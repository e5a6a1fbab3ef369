// The bus functions, which every backend supplies: backend.h, section 1.
#pragma once

#include "backend.h"
