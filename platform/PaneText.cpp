#include "PaneText.h"
