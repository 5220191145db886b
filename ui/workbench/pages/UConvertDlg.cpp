#include "ui/workbench/pages/UConvertDlg.h"
