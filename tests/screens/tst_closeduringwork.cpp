// The 検算 and 往復差 windows delete themselves when closed, and their PRINT waits for the printing
// in a nested event loop where a timer can close them. The window must stay until the work on
// its behalf is done, and close then. The print goes into a FIFO that is opened for reading only
// after the close: the printing cannot end before the close has come.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <thread>

#include "core/networkreport.h"
#include "screens/checkwindow.h"
#include "screens/comparewindow.h"
#include "screens/networkwindow.h"
#include "screens/openjob.h"
#include "screens/program.h"
#include "testsupport.h"
#include "ui/grid.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

// Everything written into the FIFO at path until its writer closes it.
QByteArray ReadFifo(const QString& path) {
    QByteArray got;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return got;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    ::close(fd);
    return got;
}

}  // namespace

class CloseDuringWorkTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { AllowImmediateClicks(); }
    void closedWhilePrinting_data();
    void closedWhilePrinting();
};

void CloseDuringWorkTest::closedWhilePrinting_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("検算") << u"check"_s;
    QTest::newRow("往復差") << u"compare"_s;
    QTest::newRow("水準網平均") << u"network"_s;
}

void CloseDuringWorkTest::closedWhilePrinting() {
    QFETCH(QString, window);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(u"report.pdf"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    Session s;
    const QString job = DataDir() + u"/job.ldb"_s;
    QVERIFY(OpenJobFile(s.program, job, nullptr));
    Form* viewer = s.program.Loaded(ScreenId::Viewer);
    QVERIFY(viewer);
    QPointer<QWidget> opened;
    std::function<void()> print;
    if (window == u"check") {
        auto* check = new CheckWindow(*viewer, *viewer->findChild<Grid*>(u"Grid1"_s), s.program,
                                      s.program.ViewerBook());
        opened = check;
        print = [check] { check->PrintReport(); };
    } else if (window == u"network") {
        // The book as one line, its first point offered as fixed: a network that adjusts.
        auto* network = new NetworkWindow(s.program, viewer);
        network->AddBook(s.program.ViewerBook());
        // Worked out before the print, so that the print's is the loop the close comes in.
        QTRY_VERIFY(!network->Computing());
        QVERIFY2(network->Result() && network->Result()->Ok(),
                 qPrintable(network->Problems().join(u'\n')));
        opened = network;
        print = [network] { network->PrintReport(); };
    } else {
        // The job against itself run back: any readable other run will do.
        auto* compare = new CompareWindow(*viewer, s.program, s.program.ViewerBook());
        s.dialogs.AnswerFile(job);
        QVERIFY(compare->ChooseOtherRun());
        opened = compare;
        print = [compare] { compare->PrintReport(); };
    }
    opened->show();
    s.dialogs.AnswerPrinter(1, fifo);

    bool stayedWhileWorking = false;
    QByteArray printed;
    std::thread reader;
    // Comes in the nested loop of the print: the printing waits for a reader of the FIFO, which
    // only this starts.
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        opened->close();
        stayedWhileWorking = opened && opened->isVisible();
        reader = std::thread([&] { printed = ReadFifo(fifo); });
    });
    closer.start(0);
    print();
    closer.stop();
    QVERIFY2(reader.joinable(), "the print ended without waiting in its loop");
    // A print that never opened its file leaves the reader waiting for a writer: let it go.
    if (const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
        ::close(fd);
    reader.join();
    QVERIFY(stayedWhileWorking);
    QVERIFY2(printed.startsWith("%PDF"), printed.left(40).constData());
    QVERIFY(s.dialogs.messages.isEmpty());
    // Closed once the print was done.
    Flush();
    QVERIFY(!opened);
    QVERIFY(s.program.Loaded(ScreenId::Viewer));
}

QTEST_MAIN(CloseDuringWorkTest)
#include "tst_closeduringwork.moc"
