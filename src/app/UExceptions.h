#pragma once
// The program's exception type, ETavoException: declared with the other failures in the data
// layer, so that the subsystems below the window throw it without reaching up here.
#include "data/Exceptions.h"
