#include "support/ClockShellFakes.h"
