#include "indicators/settings.h"
