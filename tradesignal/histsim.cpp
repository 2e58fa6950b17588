#include "tradesignal/tradesignal.h"
