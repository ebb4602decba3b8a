// PRINT on the field book and on the viewer: the printer dialog, then one document per copy
// (one document holding every copy when the output is a file).
#pragma once

#include <QString>

class QWidget;

namespace kovanta {

class CommonDialog;
class FieldBook;

// Cancel in the dialog prints nothing; a failure or a cancel while printing ends quietly, and
// copies not yet begun are not printed.
void RunPrintButton(QWidget* screen, CommonDialog& dialog, const FieldBook& book,
                    const QString& jobName);

}  // namespace kovanta
