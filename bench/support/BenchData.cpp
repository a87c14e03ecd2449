#include "BenchData.h"
