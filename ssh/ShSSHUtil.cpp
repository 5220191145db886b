#include "ssh/ShSSHUtil.h"
