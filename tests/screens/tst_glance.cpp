// The field book, the viewer and the echoes as a surveyor reads them: the newest row in view
// above the entry screen, the titles fixed, readings aligned and drawn whole, paths that keep
// their file name.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "formats/ldbfile.h"
#include "jobsteps.h"
#include "screens/benchmarkscreen.h"
#include "screens/fieldbookscreen.h"
#include "screens/finishscreen.h"
#include "screens/mainscreen.h"
#include "screens/program.h"
#include "screens/stationscreen.h"
#include "screens/turningpointscreen.h"
#include "screens/viewerscreen.h"
#include "testsupport.h"
#include "ui/grid.h"
#include "ui/textfit.h"

using namespace kovanta;
using namespace kovanta::test;

namespace {

// Stations and TurningPoints pick which entry screen RecordLongJob fills. UndoneStation records
// stations as Stations does, then presses UNDO once.
enum class Entry { Stations, TurningPoints, UndoneStation };

// Records the benchmark through its screen, then `count` readings of the kind asked for, each
// through its own screen, and leaves that screen in front.
void RecordLongJob(Program& p, Entry entry, int count) {
    StartJob(p, QStringLiteral("long"));
    Flush();
    Form* bench = p.Loaded(ScreenId::Benchmark);
    Enter(bench, BenchmarkScreen::kNameBox, QStringLiteral("KBM"));
    Enter(bench, BenchmarkScreen::kGhBox, QStringLiteral("100"));
    Enter(bench, BenchmarkScreen::kBsBox, QStringLiteral("1.5"));
    // SSCommand3 leads from the benchmark to the turning point screen and SSCommand1 to the
    // station screen. The loop below looks up exactly that screen on each pass.
    Click(bench, entry == Entry::TurningPoints ? "SSCommand3" : "SSCommand1");
    Flush();
    // Each pass looks its screen up again. A turning point is named TP1, TP2 and so on, with FS
    // 1.25 and BS 1.1; a station gets FS 1.2.
    for (int i = 0; i < count; ++i) {
        if (entry == Entry::TurningPoints) {
            Form* tp = p.Loaded(ScreenId::TurningPoint);
            Enter(tp, TurningPointScreen::kNameBox, QStringLiteral("TP%1").arg(i + 1));
            Enter(tp, TurningPointScreen::kFsBox, QStringLiteral("1.25"));
            Enter(tp, TurningPointScreen::kBsBox, QStringLiteral("1.1"));
            Click(tp, TurningPointScreen::kNextTurningButton);  // TP→
        } else {
            Form* station = p.Loaded(ScreenId::Station);
            Enter(station, StationScreen::kFsBox, QStringLiteral("1.2"));
            Click(station, StationScreen::kNextStationButton);  // NEXT→
        }
        Flush();
    }
    if (entry == Entry::UndoneStation) {
        // SSCommand2 on the field book screen takes back the last station.
        // newestRowAboveTheEntryScreen then expects the station screen in front.
        Click(p.Loaded(ScreenId::FieldBook), "SSCommand2");  // UNDO
        Flush();
    }
    Flush();
}

// The part of a row's cells that shows on the desktop, in global coordinates.
QRect RowOnDesktop(const Grid& grid, int row) {
    // The union of every column's cell rectangle gives the whole row band. Clipping it to the
    // viewport leaves only the visible part, so a half-scrolled row comes out shorter than its
    // cells and a row out of view comes out empty.
    QRect rect;
    for (int col = 0; col < grid.model()->columnCount(); ++col)
        rect |= grid.visualRect(grid.model()->index(row, col));
    rect &= grid.viewport()->rect();
    // Moved from viewport to global coordinates so callers can compare it with the entry screen's
    // geometry.
    return rect.translated(grid.viewport()->mapToGlobal(QPoint(0, 0)));
}

// Writes a level database file of these rows (cells joined by '|') in plain ASCII.
bool WriteLdb(const QString& path, const QStringList& rows) {
    // Each cell becomes its own CRLF-terminated line, row after row, so a five-cell row takes five
    // lines. toLatin1 writes one byte per character.
    QByteArray bytes;
    for (const QString& row : rows) {
        for (const QString& cell : row.split(u'|')) bytes += cell.toLatin1() + "\r\n";
    }
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Opens path on the viewer through the main screen's OPEN.
ViewerScreen* OpenInViewer(Session& s, const QString& path) {
    // The main screen is shown so OPEN can be clicked, and the scripted dialog answers the open
    // request with path. Callers check the returned viewer for null.
    Form* main = s.program.Show(ScreenId::Main);
    s.dialogs.AnswerFile(path);
    Click(main, MainScreen::kOpenButton);  // OPEN
    Flush();
    return s.program.Loaded<ViewerScreen>();
}

}  // namespace

class GlanceTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void newestRowAboveTheEntryScreen_data();
    void newestRowAboveTheEntryScreen();
    void newestRowBackAfterFinishAndBack();
    void shortBookStaysAtTheTop();
    void titlesStayInViewWhenScrolled();
    void viewerTitlesComeFromTheFile();
    void numbersAlignRightTextsLeft_data();
    void numbersAlignRightTextsLeft();
    void echoShowsEveryDigit_data();
    void echoShowsEveryDigit();
    void longJobNameCutReadably_data();
    void longJobNameCutReadably();
    void fittingFont_data();
    void fittingFont();
    void viewerPathKeepsTheFileName_data();
    void viewerPathKeepsTheFileName();
    void cutNameShowsInFullAsTooltip();
    void namesStayInViewWhenScrolledSideways();
    void lastColumnShowsWhole_data();
    void lastColumnShowsWhole();
};

void GlanceTest::newestRowAboveTheEntryScreen_data() {
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<int>("count");
    QTest::addColumn<ScreenId>("front");
    // Both counts make the book taller than the grid, as the test checks; 40 scrolls further than
    // 16.
    QTest::newRow("16 stations, station screen") << Entry::Stations << 16 << ScreenId::Station;
    QTest::newRow("40 stations, station screen") << Entry::Stations << 40 << ScreenId::Station;
    QTest::newRow("20 turning points, TP screen")
        << Entry::TurningPoints << 20 << ScreenId::TurningPoint;
    // After UNDO the newest row is one fewer than recorded, and the rows before it must still show
    // above the station screen.
    QTest::newRow("UNDO of a station") << Entry::UndoneStation << 16 << ScreenId::Station;
}

void GlanceTest::newestRowAboveTheEntryScreen() {
    QFETCH(Entry, entry);
    QFETCH(int, count);
    QFETCH(ScreenId, front);

    Session s;
    Program& p = s.program;
    RecordLongJob(p, entry, count);
    Form* entryScreen = p.Loaded(front);
    QVERIFY(entryScreen && entryScreen->isVisible());
    const Grid& grid = p.Loaded<FieldBookScreen>()->Grid1();
    QVERIFY(grid.verticalScrollBar()->maximum() > 0);  // the book is longer than the grid

    // The newest row and the two before it show whole, above the entry screen.
    const int newest = grid.model()->rowCount() - 1;
    // With newest at n, rows n-2 to n are checked. A shown height equal to the cell's full height
    // means the viewport edge clips nothing of the row.
    for (int row = newest - 2; row <= newest; ++row) {
        const QRect shown = RowOnDesktop(grid, row);
        const int whole = grid.visualRect(grid.model()->index(row, 0)).height();
        QVERIFY2(shown.height() == whole,
                 qPrintable(QStringLiteral(
                                "row %1 shows %2 of %3 px; viewport %4, scroll %5/%6, covered %7")
                                .arg(row)
                                .arg(shown.height())
                                .arg(whole)
                                .arg(grid.viewport()->height())
                                .arg(grid.verticalScrollBar()->value())
                                .arg(grid.verticalScrollBar()->maximum())
                                .arg(grid.CoveredViewportHeight())));
        QVERIFY2(shown.bottom() < entryScreen->geometry().top(),
                 qPrintable(QStringLiteral("row %1 ends at %2, the entry screen begins at %3")
                                .arg(row)
                                .arg(shown.bottom())
                                .arg(entryScreen->geometry().top())));
    }
    // Just above it: the rows before the newest fill the grid down to the entry screen.
    const int gap = entryScreen->geometry().top() - RowOnDesktop(grid, newest).bottom();
    // At most one row plus 4 px of slack: with 20 px rows a gap of 24 passes and 25 fails, because
    // a bigger gap means the grid stops short of the entry screen.
    QVERIFY2(gap <= grid.rowHeight(newest) + 4, qPrintable(QString::number(gap)));
}

// The surveyor scrolled up to look at an old row, pressed FINISH, then BACK→ to record more:
// the newest row is back above the station screen, as after every recorded row.
void GlanceTest::newestRowBackAfterFinishAndBack() {
    Session s;
    Program& p = s.program;
    RecordLongJob(p, Entry::Stations, 24);
    Grid& grid = p.Loaded<FieldBookScreen>()->Grid1();
    // Scrolled to the top so the newest row is out of view before FINISH. BACK→ must bring it back
    // into view.
    grid.scrollToTop();
    Finish(p);
    Flush();
    QVERIFY(p.IsLoaded(ScreenId::Finish));
    Click(p.Loaded(ScreenId::Finish), FinishScreen::kBackButton);
    Flush();
    Form* station = p.Loaded(ScreenId::Station);
    QVERIFY(station && station->isVisible());
    const int newest = grid.model()->rowCount() - 1;
    const QRect shown = RowOnDesktop(grid, newest);
    QCOMPARE(shown.height(), grid.visualRect(grid.model()->index(newest, 0)).height());
    QVERIFY2(shown.bottom() < station->geometry().top(),
             qPrintable(QStringLiteral("row ends at %1, the station screen begins at %2")
                            .arg(shown.bottom())
                            .arg(station->geometry().top())));
}

void GlanceTest::shortBookStaysAtTheTop() {
    Session s;
    RecordLongJob(s.program, Entry::Stations, 2);
    const Grid& grid = s.program.Loaded<FieldBookScreen>()->Grid1();
    // Two readings fit in the grid, so it stays at the top.
    QCOMPARE(grid.verticalScrollBar()->value(), 0);
    // rowAt(0) is 1 because the model's row 0, the header row, is hidden in the grid.
    QCOMPARE(grid.rowAt(0), 1);  // the first reading directly under the titles
}

void GlanceTest::titlesStayInViewWhenScrolled() {
    Session s;
    RecordLongJob(s.program, Entry::Stations, 30);
    Grid& grid = s.program.Loaded<FieldBookScreen>()->Grid1();
    QVERIFY(grid.verticalScrollBar()->value() > 0);
    QVERIFY(grid.rowAt(0) > 1);  // the first rows have scrolled away
    const QHeaderView* titles = grid.horizontalHeader();
    QVERIFY(titles->isVisible());
    // The header's top sits just inside the frame even while the rows are scrolled.
    QCOMPARE(titles->mapTo(&grid, QPoint(0, 0)).y(), grid.frameWidth());
    const QStringList expected{"", "BS", "IH", "FS", "GH"};
    for (int col = 0; col < 5; ++col)
        QCOMPARE(grid.model()->headerData(col, Qt::Horizontal).toString(), expected[col]);
    // Row 0 stays the book's header row for everything that reads the book.
    QCOMPARE(BookRows(s.program).first(), QStringLiteral("|BS|IH|FS|GH"));
    // The header row is hidden in the grid; the header view shows the titles instead.
    QVERIFY(grid.isRowHidden(0));
}

void GlanceTest::viewerTitlesComeFromTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titles.ldb"));
    // The file's first row brings its own titles, with dots, and the header must show these in
    // place of the usual ones.
    QStringList rows{"PT|B.S.|I.H.|F.S.|G.H.", "BM|1.500|101.500||100.000"};
    for (int i = 0; i < 40; ++i) rows << QStringLiteral("%1|||1.200|100.300").arg(i);
    QVERIFY(WriteLdb(path, rows));
    Session s;
    ViewerScreen* viewer = OpenInViewer(s, path);
    QVERIFY(viewer);
    Grid& grid = viewer->Grid1();
    // Scrolled to the bottom so the header is checked while the title row is far out of view.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    QVERIFY(grid.horizontalHeader()->isVisible());
    const QStringList expected{"PT", "B.S.", "I.H.", "F.S.", "G.H."};
    for (int col = 0; col < 5; ++col)
        QCOMPARE(grid.model()->headerData(col, Qt::Horizontal).toString(), expected[col]);
    // The titles are still the model's row 0 as data.
    QCOMPARE(grid.model()->index(0, 1).data().toString(), QStringLiteral("B.S."));
}

void GlanceTest::numbersAlignRightTextsLeft_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("right");
    // Value columns right-align numbers and left-align text or empty cells. Column 0 holds names
    // and left-aligns even digits.
    QTest::newRow("reading") << "99.250" << 4 << true;
    QTest::newRow("hundreds") << "100.000" << 2 << true;
    QTest::newRow("negative") << "-0.500" << 3 << true;
    QTest::newRow("exponent") << "1E+15" << 4 << true;
    QTest::newRow("text in a value column") << "abc" << 1 << false;
    QTest::newRow("number then text") << "12abc" << 1 << false;
    QTest::newRow("empty") << "" << 3 << false;
    QTest::newRow("station number is a name") << "12" << 0 << false;
    QTest::newRow("point name") << "KBM-N1" << 0 << false;
}

void GlanceTest::numbersAlignRightTextsLeft() {
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(bool, right);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("align.ldb"));
    // One data row, the benchmark BM with empty cells. The text under test goes into column,
    // replacing BM when column is 0.
    QStringList cells{"BM", "", "", "", ""};
    cells[column] = text;
    QVERIFY(WriteLdb(path, {"|BS|IH|FS|GH", cells.join(u'|')}));
    Session s;
    ViewerScreen* viewer = OpenInViewer(s, path);
    QVERIFY(viewer);
    // Row 1, because row 0 is the title row.
    const QModelIndex cell = viewer->Grid1().model()->index(1, column);
    QCOMPARE(cell.data().toString(), text);
    // Only the horizontal part of the alignment is compared.
    const auto align = Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt());
    QCOMPARE(align & Qt::AlignHorizontal_Mask, right ? Qt::AlignRight : Qt::AlignLeft);
}

void GlanceTest::echoShowsEveryDigit_data() {
    QTest::addColumn<QString>("bsText");
    QTest::addColumn<QString>("ghText");
    QTest::addColumn<QString>("echo");
    QTest::newRow("short, drawn as designed") << "1.5"
                                              << "100"
                                              << "101.5";
    // 1234.56 + 1.24236 = 1235.80236, one digit wider than the label shows in its designed font
    // (see fittingFont).
    QTest::newRow("mountain height") << "1.24236"
                                     << "1234.56"
                                     << "1235.80236";
    // 1234.56 + 0.123456789012 = 1234.683456789012, which rounds to 15 significant digits as
    // 1234.68345678901.
    QTest::newRow("15 significant digits") << "0.123456789012"
                                           << "1234.56"
                                           << "1234.68345678901";
    // -1234.56 + 0.123456789012 = -1234.436543210988, which rounds up at the fifteenth significant
    // digit to -1234.43654321099.
    QTest::newRow("negative, 15 digits") << "0.123456789012"
                                         << "-1234.56"
                                         << "-1234.43654321099";
}

void GlanceTest::echoShowsEveryDigit() {
    QFETCH(QString, bsText);
    QFETCH(QString, ghText);
    QFETCH(QString, echo);
    Session s;
    StartJob(s.program, QStringLiteral("mountain"));
    Flush();
    Form* bench = s.program.Loaded(ScreenId::Benchmark);
    // GH and BS typed in, Label6 echoes their sum, the instrument height.
    Enter(bench, BenchmarkScreen::kGhBox, ghText);
    Enter(bench, BenchmarkScreen::kBsBox, bsText);
    auto* label = bench->Control<FittingLabel>("Label6");
    QCOMPARE(label->text(), echo);
    // DisplayedText must equal the whole echo: a reading is never cut, only drawn in a narrower or
    // smaller font.
    QCOMPARE(label->DisplayedText(), echo);
    const QFont shown = label->DisplayedFont();
    QVERIFY2(QFontMetricsF(shown).horizontalAdvance(echo) <= label->contentsRect().width(),
             qPrintable(echo));
    QCOMPARE(shown.family(), label->font().family());
    // Either the designed font fits and is kept unchanged, or the shown font is condensed below
    // stretch 100 or set smaller.
    if (QFontMetricsF(label->font()).horizontalAdvance(echo) <= label->contentsRect().width())
        QCOMPARE(shown, label->font());  // a text that fits is drawn as designed
    else
        QVERIFY(shown.stretch() < 100 || shown.pointSizeF() < label->font().pointSizeF());
    // Never smaller than a readable size.
    QVERIFY(shown.pointSizeF() >= 0.6 * label->font().pointSizeF());
}

void GlanceTest::longJobNameCutReadably_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short, as designed") << "river-2026" << false;
    // 31 characters still fit the label whole.
    QTest::newRow("31 characters, whole") << "river-levelling-kushiro-2026-12" << false;
    // Nine repeats of the 24-character phrase make 216 characters, and left(200) keeps 200 of
    // them.
    QTest::newRow("200 characters, cut")
        << QString("river-levelling-kushiro-").repeated(9).left(200) << true;
}

void GlanceTest::longJobNameCutReadably() {
    // A job name is words, not a reading: it keeps a readable size and is cut with "…", whole in
    // the tooltip.
    QFETCH(QString, name);
    QFETCH(bool, cut);
    Session s;
    StartJob(s.program, name);
    Flush();
    Form* book = s.program.Loaded(ScreenId::FieldBook);
    // Waits until the window is exposed, so the label has its real width before the fit is
    // measured.
    QVERIFY(QTest::qWaitForWindowExposed(book));
    auto* label = book->Control<FittingLabel>("Label3");
    QCOMPARE(label->text(), name);
    const QFont shown = label->DisplayedFont();
    // kMinTextScale bounds the shrinking; a name still too long is cut instead.
    QVERIFY(shown.pointSizeF() >= kMinTextScale * label->font().pointSizeF());
    const QString text = label->DisplayedText();
    QVERIFY(QFontMetricsF(shown).horizontalAdvance(text) <= label->contentsRect().width());
    // The shown text differs from the name exactly when a cut is expected.
    QCOMPARE(text != name, cut);
    QToolTip::hideText();
    // A tooltip help event at the label's centre stands in for hovering over it.
    QHelpEvent help(QEvent::ToolTip, label->rect().center(),
                    label->mapToGlobal(label->rect().center()));
    QCoreApplication::sendEvent(label, &help);
    if (cut) {
        QVERIFY(text.endsWith(QStringLiteral("…")));
        // chopped(1) drops the ellipsis, and what is left must be the start of the name.
        QVERIFY(name.startsWith(text.chopped(1)));
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), name);
    }
    // Hidden again so no tooltip stays up into the next test.
    QToolTip::hideText();
}

void GlanceTest::fittingFont_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    // Widths are in pixels, measured with the 12-point bold font below. The rows run from a text
    // that fits to widths that need more and more fitting.
    QTest::newRow("fits") << "99.250" << 80;
    QTest::newRow("one digit too many") << "1235.80236" << 70;
    QTest::newRow("half the room") << "1234.68345678901" << 60;
    QTest::newRow("very narrow") << "1234.68345678901" << 30;
}

void GlanceTest::fittingFont() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(12);
    font.setBold(true);
    // The result must fit width and keep the family.
    const QFont fitted = FontFitting(font, text, width);
    QVERIFY(QFontMetricsF(fitted).horizontalAdvance(text) <= width);
    QCOMPARE(fitted.family(), font.family());
    // Condensing comes first: the size stays while condensing alone is enough.
    QFont condensed = font;
    // kMinStretch is the most the font may be condensed. If that alone makes the text fit, the
    // point size must be left unchanged.
    condensed.setStretch(kMinStretch);
    if (QFontMetricsF(condensed).horizontalAdvance(text) <= width)
        QCOMPARE(fitted.pointSizeF(), font.pointSizeF());
}

void GlanceTest::viewerPathKeepsTheFileName_data() {
    QTest::addColumn<QString>("folders");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("elided");
    // A short path is shown whole. Deep folders, Latin or Japanese, are elided from the front
    // while the file name stays.
    QTest::newRow("short path whole") << "a" << QString::fromUtf8("現場B.ldb") << false;
    QTest::newRow("deep folders") << "projects/2026/hokkaido/kushiro/survey/levelling/river"
                                  << QString::fromUtf8("現場B.ldb") << true;
    QTest::newRow("long Japanese folders")
        << QString::fromUtf8("測量業務/令和八年度/一級水準測量/河川改修工事/右岸") << "B12.ldb"
        << true;
}

void GlanceTest::viewerPathKeepsTheFileName() {
    QFETCH(QString, folders);
    QFETCH(QString, file);
    QFETCH(bool, elided);
    QTemporaryDir dir;
    // mkpath creates the whole chain of folders under the temporary folder.
    QVERIFY(QDir(dir.path()).mkpath(folders));
    const QString path = QDir(dir.filePath(folders)).filePath(file);
    QVERIFY(WriteLdb(path, {"|BS|IH|FS|GH", "BM|1.500|101.500||100.000"}));
    Session s;
    ViewerScreen* viewer = OpenInViewer(s, path);
    QVERIFY(viewer);
    auto* label = viewer->Control<FittingLabel>("Label3");
    QCOMPARE(label->text(), path);
    QCOMPARE(label->toolTip(), path);
    const QString shown = label->DisplayedText();
    // The shown path is either the whole path or ends in a slash and the entire file name, so the
    // name itself is never cut.
    QVERIFY2(shown.endsWith(QLatin1Char('/') + file) || shown == path, qPrintable(shown));
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
    QCOMPARE(shown != path, elided);
    // mid(1) drops the ellipsis, leaving "/…/file", which must be the path's own ending. A leading
    // "…/" means whole folders are dropped, not part of one.
    if (elided) {
        QVERIFY(shown.startsWith(QStringLiteral("…/")));
        QVERIFY(path.endsWith(shown.mid(1)));  // whole folders, from the file name back
    }
}

void GlanceTest::cutNameShowsInFullAsTooltip() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.ldb"));
    const QString longName = QStringLiteral("KBM-NORTH-RIVERBANK-17");
    // The first row's long name is cut in column 0; the second row's KBM fits.
    QVERIFY(WriteLdb(
        path, {"|BS|IH|FS|GH", longName + "|1.500|101.500||100.000", "KBM|||1.200|100.300"}));
    Session s;
    ViewerScreen* viewer = OpenInViewer(s, path);
    QVERIFY(viewer);
    Grid& grid = viewer->Grid1();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    // Sends a tooltip help event at the cell's centre and returns the tooltip's text, or an empty
    // string when none shows. Hiding first keeps an earlier tooltip from being read.
    const auto tipAt = [&grid](int row, int col) {
        QToolTip::hideText();
        const QRect cell = grid.visualRect(grid.model()->index(row, col));
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        grid.viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(grid.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(2, 0), QString());  // fits: no tooltip
    QCOMPARE(tipAt(1, 0), longName);   // cut short in its column: shown whole as a tooltip
    QToolTip::hideText();
}

void GlanceTest::namesStayInViewWhenScrolledSideways() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sideways.ldb"));
    QStringList rows{"PT|BS|IH|FS|GH", "BM|1.500|101.500||100.000"};
    for (int i = 0; i < 40; ++i) rows << QStringLiteral("P%1|||1.200|100.300").arg(i);
    QVERIFY(WriteLdb(path, rows));
    Session s;
    ViewerScreen* viewer = OpenInViewer(s, path);
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    Grid& grid = viewer->Grid1();
    // The columns fit the grid as it opens; a GH column the user has widened does not.
    grid.setColumnWidth(GhColumn, grid.columnWidth(GhColumn) * 2);
    QScrollBar* sideways = grid.horizontalScrollBar();
    // QTRY retries until the scroll bar shows, since it appears only after the grid lays itself
    // out again.
    QTRY_VERIFY(sideways->maximum() > 0 && sideways->isVisible());
    QTest::qWait(50);  // the viewport takes the scroll bar's room
    // FrozenNamesWidget is the overlay that keeps column 0 in view once the grid scrolls it away.
    QWidget* names = grid.FrozenNamesWidget();
    // The names column as the grid draws it in its place, below the titles.
    const int top = grid.horizontalHeader()->height();
    const QRect column(grid.frameWidth(), grid.frameWidth() + top, grid.columnWidth(0),
                       grid.viewport()->height());
    // Compared at vertical scroll values 0, 200 and the maximum. Each time the column is grabbed
    // in place first, then the grid is scrolled fully sideways.
    for (int down : {0, 200, grid.verticalScrollBar()->maximum()}) {
        sideways->setValue(0);
        grid.verticalScrollBar()->setValue(down);
        QVERIFY(!names->isVisible());  // nothing over the grid while column 0 is in place
        const QImage inPlace = grid.grab(column).toImage();
        sideways->setValue(sideways->maximum());
        QVERIFY(names->isVisible());
        QCOMPARE(names->geometry().topLeft(), QPoint(grid.frameWidth(), grid.frameWidth()));
        QCOMPARE(names->width(), grid.columnWidth(0));
        // The same names beside the same rows, drawn the same.
        const QImage kept =
            names->grab(QRect(0, top, grid.columnWidth(0), grid.viewport()->height())).toImage();
        QCOMPARE(kept, inPlace);
    }
}

void GlanceTest::lastColumnShowsWhole_data() {
    QTest::addColumn<int>("readings");
    QTest::newRow("short book, no scroll bar") << 2;
    QTest::newRow("long book beside its scroll bar") << 40;
}

// Numbers are right-aligned, so a GH column running past the grid's edge would hide their last
// digits: every column ends inside the visible part of the grid, on both field book screens.
void GlanceTest::lastColumnShowsWhole() {
    QFETCH(int, readings);
    Session s;
    RecordLongJob(s.program, Entry::Stations, readings);
    const Grid& grid = s.program.Loaded<FieldBookScreen>()->Grid1();
    // The GH column's right edge in viewport coordinates, which must not pass the viewport's
    // width.
    const int ghRight = grid.columnViewportPosition(GhColumn) + grid.columnWidth(GhColumn);
    QVERIFY2(ghRight <= grid.viewport()->width(),
             qPrintable(
                 QStringLiteral("GH ends at %1 of %2").arg(ghRight).arg(grid.viewport()->width())));
    // No sideways scrolling is needed: every column fits.
    QCOMPARE(grid.horizontalScrollBar()->maximum(), 0);
    // Value columns 1 to 4 are each 1200 twips wide; at 1440 twips to the inch that is 5/6 inch.
    for (int col = 1; col <= 4; ++col) QCOMPARE(grid.ColumnWidthTwips(col), 1200);
}

QTEST_MAIN(GlanceTest)
#include "tst_glance.moc"
