// The report of a GSI line read into the viewer: what was read, a cut short line's reason, the
// points where the instrument's figures disagree with the book in a table, what was skipped;
// the whole report to copy. As large as its text needs and the screen allows; what does not fit
// scrolls.
#pragma once

#include <QWidget>

#include "formats/gsiimport.h"

class QLabel;
class QPlainTextEdit;
class QTableView;

namespace kovanta {

class GsiFindingsModel;

class GsiReportWindow : public QWidget {
    Q_OBJECT
  public:
    // A window of screen (destroyed with it) for the import of fileName; rows need not be kept.
    GsiReportWindow(QWidget& screen, const GsiImport& import, const QString& fileName);

    // The report with every finding on a line of its own.
    const QString& ReportText() const { return report_; }
    void CopyReport();
    // The table's selected rows, tab-separated with the titles (every row when none is
    // selected).
    void CopyFindings();

  private:
    QString report_;
    QLabel* cut_ = nullptr;
    QPlainTextEdit* summary_;
    QTableView* findings_ = nullptr;
    GsiFindingsModel* model_ = nullptr;
};

}  // namespace kovanta
