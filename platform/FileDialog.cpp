#include "FileDialog.h"
