#pragma once
// The report writer: everything a screen needs to print a layout.

#include "Format.h"
#include "Report.h"
#include "Rows.h"
#include "TableRows.h"
