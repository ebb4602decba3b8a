/*
 * Opens libxlsxwriter at run time with dlopen and fills a table of its function pointers, once per
 * process. Load resolves each function by name into XlsxApi and records a failure text when the
 * library or any function is missing. LoadXlsx keeps that result in a function-local static and
 * hands out the table only when no failure was recorded, and Xlsx relies on that success.
 */
#include "formats/xlsxlibrary.h"

#include <dlfcn.h>

namespace kovanta {

namespace {

template <class Fn>
void Resolve(void* handle, const char* name, Fn& fn) {
    // dlsym gives null for a name it cannot find; the check at the end of Load catches that, not
    // this cast.
    fn = reinterpret_cast<Fn>(::dlsym(handle, name));
}

struct LoadedXlsx {
    XlsxApi api;
    QString failure;
};

LoadedXlsx Load() {
    LoadedXlsx loaded;
    XlsxApi& api = loaded.api;
    // RTLD_NOW binds the library's symbols before dlopen returns, so a missing dependency fails
    // here rather than at a later call; RTLD_LOCAL keeps its symbols out of later lookups.
    void* handle = ::dlopen("libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.failure = QString::fromLocal8Bit(::dlerror());
        return loaded;
    }
    Resolve(handle, "format_set_bold", api.format_set_bold);
    Resolve(handle, "format_set_num_format", api.format_set_num_format);
    Resolve(handle, "lxw_strerror", api.lxw_strerror);
    Resolve(handle, "workbook_add_format", api.workbook_add_format);
    Resolve(handle, "workbook_add_worksheet", api.workbook_add_worksheet);
    Resolve(handle, "workbook_close", api.workbook_close);
    Resolve(handle, "workbook_new_opt", api.workbook_new_opt);
    Resolve(handle, "workbook_set_custom_property_datetime",
            api.workbook_set_custom_property_datetime);
    Resolve(handle, "workbook_set_custom_property_string", api.workbook_set_custom_property_string);
    Resolve(handle, "workbook_set_properties", api.workbook_set_properties);
    Resolve(handle, "worksheet_freeze_panes", api.worksheet_freeze_panes);
    Resolve(handle, "worksheet_set_column", api.worksheet_set_column);
    Resolve(handle, "worksheet_write_number", api.worksheet_write_number);
    Resolve(handle, "worksheet_write_string", api.worksheet_write_string);
    // One missing function fails the whole load, so the table LoadXlsx hands out never holds a
    // null pointer.
    if (!(api.format_set_bold && api.format_set_num_format && api.lxw_strerror &&
          api.workbook_add_format && api.workbook_add_worksheet && api.workbook_close &&
          api.workbook_new_opt && api.workbook_set_custom_property_datetime &&
          api.workbook_set_custom_property_string && api.workbook_set_properties &&
          api.worksheet_freeze_panes && api.worksheet_set_column && api.worksheet_write_number &&
          api.worksheet_write_string))
        loaded.failure = QStringLiteral("libxlsxwriter の関数が見つかりません。");
    return loaded;
}

}  // namespace

const XlsxApi* LoadXlsx(QString* why) {
    // Loaded once, whichever thread asks first (exports run on a worker); the others wait for
    // it and then only read.
    static const LoadedXlsx loaded = Load();
    if (!loaded.failure.isEmpty()) {
        if (why)
            *why = loaded.failure;
        return nullptr;
    }
    return &loaded.api;
}

const XlsxApi& Xlsx() {
    return *LoadXlsx(nullptr);
}

}  // namespace kovanta
