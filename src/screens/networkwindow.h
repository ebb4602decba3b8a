// The 水準網平均 window: many lines adjusted together. It lists the lines (from a book on a
// screen, GSI, level database and network files), the fixed points, the class and the
// weighting; below, the checks (往復差, loops, routes between fixed points) and the adjustment
// (σ₀ and its tests, the heights with their σ, the residuals with the suspects first, in red).
// Whatever the surveyor changes is worked out again on a worker thread, the newest change taking
// the place of any still waiting; the report is copied, printed or written as a workbook.
#pragma once

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/network.h"
#include "models/networklinemodel.h"

class QComboBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTimer;

namespace kovanta {

class CommonDialog;
class FieldBook;
class NetworkPointModel;
class NetworkResultModel;
class Program;
struct GsiFile;
struct NetworkLinesRead;
struct NetworkResult;

class NetworkWindow : public QWidget {
    Q_OBJECT
  public:
    // parent: the screen it was opened from, which it goes with; none for a window the program
    // keeps (Program::KeepWindow).
    NetworkWindow(Program& program, QWidget* parent);
    ~NetworkWindow() override;

    // The book as a line that follows it as it changes; its first point and height become a
    // fixed point when there is none yet.
    void AddBook(const FieldBook& book);
    // Every line of a file (.gsi, .ldb, .csv), read with progress shown; false when none could
    // be added (the user is told why, as for each line that could not).
    bool AddFile(const QString& path);
    // Every line of a GSI file read before; false when none could be added (the user is told
    // why, as for each line that could not).
    bool AddGsiLines(const GsiFile& file, const QString& path);
    // Asks for a file and adds its lines.
    void ChooseFile();
    void AddLines(std::vector<NetworkLineEntry> entries);
    void AddFixedPoint(const QString& name, const QString& height);

    NetworkLineModel& Lines() { return *lines_; }
    NetworkPointModel& Points() { return *points_; }

    // The result shown: the checks and the adjustment, or why the network could not be
    // adjusted (its Errors()); null while what was set cannot even be given to them (a line
    // that is not there, a length or a height typed that is no number: Problems() say why).
    const NetworkResult* Result() const;
    QStringList Problems() const { return problems_; }
    // A change is still to be worked out, or being worked out.
    bool Computing() const;
    // The worker thread is working a change out.
    bool WorkerRunning() const;
    // The report of the result shown.
    QString ReportText() const;

    void CopyReport();
    void PrintReport();
    void ExportWorkbook();

  Q_SIGNALS:
    // A result (or the reason there is none) is on the screen for the newest change.
    void ResultShown();

  private:
    struct Computed;
    // The checks, the adjustment, the report and the tables shown, on a worker thread: it
    // reads nothing but its input.
    static std::shared_ptr<Computed> Compute(const NetworkInput& input);

    void RequestRecompute();
    void ChooseWeighting();
    void StartNext();
    void Finished();
    void Show(const std::shared_ptr<Computed>& computed, quint64 generation);
    void ShowProblems(const QStringList& problems);
    void ShowSummary();
    // What was set, as the network takes it; the reasons when it cannot.
    QStringList Input(NetworkInput* input) const;
    // Makes sure the result shown is of the newest change, working it out at once if need be.
    void Settle();
    // The same; false when there is no adjustment to print or write (the user is told why).
    bool Current();
    void RenewBooks();
    void RemoveSelectedLines();
    // Adds what was read; false when nothing was. Says what could not be read.
    bool TakeLines(NetworkLinesRead read);
    void RemoveSelectedPoint();
    void AddPointRow();
    // The files the lines were read from.
    QStringList InputFiles() const;

    Program& program_;
    NetworkLineModel* lines_;
    NetworkPointModel* points_;
    std::vector<NetworkResultModel*> results_;
    std::shared_ptr<Computed> computed_;
    QStringList problems_;
    bool weightingChosen_ = false;  // by the surveyor; until then it follows the lengths

    quint64 requested_ = 0;  // the newest change
    quint64 shown_ = 0;      // the change whose result is on the screen
    quint64 running_ = 0;    // the change the worker works out
    std::optional<NetworkInput> waiting_;
    QFutureWatcher<std::shared_ptr<Computed>>* watcher_;
    QTimer* recomputeSoon_;
    QTimer* booksSoon_;

    QTableView* lineTable_;
    QTableView* pointTable_;
    QComboBox* levellingClass_;
    QRadioButton* byDistance_;
    QRadioButton* bySetUps_;
    QLabel* counts_;
    QLabel* sigma0_;
    QLabel* chiSquare_;
    QLabel* verdict_;
    QLabel* problemsLabel_;
    QTabWidget* tabs_;
    CommonDialog* dialog_;
};

// Places a network window on the desktop: as large as it asks where there is room, whole with
// its frame on the smallest screens.
void PlaceNetworkWindow(QWidget& window);

}  // namespace kovanta
