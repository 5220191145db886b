#include "ui/workbench/pages/USummaryDlg.h"
