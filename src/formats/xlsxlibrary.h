// libxlsxwriter (and the compression and crypto libraries it brings) is loaded the first time a
// workbook is written, not at every start of the program.
#pragma once

#include <xlsxwriter.h>

#include <QString>

namespace kovanta {

// The functions Kovanta uses, under their own names.
struct XlsxApi {
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::format_set_num_format) format_set_num_format = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::workbook_set_custom_property_datetime) workbook_set_custom_property_datetime =
        nullptr;
    decltype(&::workbook_set_custom_property_string) workbook_set_custom_property_string = nullptr;
    decltype(&::workbook_set_properties) workbook_set_properties = nullptr;
    decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
};

// The library's functions, or null with the reason in *why when it cannot be loaded. Safe from
// any thread.
const XlsxApi* LoadXlsx(QString* why);

// The loaded library; only after LoadXlsx() has succeeded.
const XlsxApi& Xlsx();

}  // namespace kovanta
