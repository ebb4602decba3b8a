// Hostile text in every box a user can type into: very long text, control characters, direction
// marks, emoji, numbers beyond a double's range, hex and full-width digits. Each goes into one
// real box of a whole job (typed, or pasted as a user would paste it), the buttons are pressed,
// and the job is saved and opened again through the finish screen and the main screen.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "formats/cp932.h"
#include "formats/ldbformat.h"
#include "jobsteps.h"
#include "screens/benchmarkscreen.h"
#include "screens/finishscreen.h"
#include "screens/mainscreen.h"
#include "screens/program.h"
#include "screens/stationscreen.h"
#include "screens/turningpointscreen.h"
#include "screens/viewerscreen.h"
#include "testsupport.h"
#include "ui/grid.h"

using namespace kovanta;
using namespace kovanta::test;
using namespace Qt::StringLiterals;

namespace {

enum class Entry {
    Typed,   // key by key
    OneKey,  // one key event carrying the whole text (how a surrogate pair arrives)
    Pasted,  // Ctrl+V from the clipboard, which lets control characters through
};

struct Hostile {
    const char* name;
    QString text;
    Entry entry;
    bool nameRefused;  // as a point name the file cannot carry it, so SAVE must refuse it
    const char* nameKept = nullptr;  // what a name box records of it, where that is known exactly
};

QList<Hostile> HostileTexts() {
    const QString nul(QChar(0));
    return {
        {"long digits", QString(100000, u'9'), Entry::Pasted, false},
        {"long kanji", u"測点"_s.repeated(50000), Entry::Pasted, false},
        {"control characters typed",
         u"A\x01\x07\x1b\x7f"
         "B"_s,
         Entry::Typed, false},
        {"control characters pasted",
         u"\tA\x01"
         "B\x1b"_s,
         Entry::Pasted, false},
        // A box keeps the first line of what is pasted, which the file carries.
        {"line breaks pasted", u"1\n2\r3"_s, Entry::Pasted, false, "1"},
        {"nul pasted", u"1"_s + nul + u"2"_s, Entry::Pasted, true},
        {"right-to-left marks", u"\u200F12\u202E3\u200E"_s, Entry::Typed, true},
        {"emoji", u"😀1.5🧭"_s, Entry::OneKey, true},
        {"1e400", u"1e400"_s, Entry::Typed, false},
        {"-1e400", u"-1e400"_s, Entry::Typed, false},
        {"1e-400", u"1e-400"_s, Entry::Typed, false},
        {"nan", u"nan"_s, Entry::Typed, false},
        {"inf", u"inf"_s, Entry::Typed, false},
        {"-inf", u"-inf"_s, Entry::Typed, false},
        {"hex 0x10", u"0x10"_s, Entry::Typed, false},
        {"basic hex &H10", u"&H10"_s, Entry::Typed, false},
        {"full-width digits", u"１２３"_s, Entry::Typed, false},
        {"minus zero", u"-0"_s, Entry::Typed, false},
        {"spaced digits", u"  1 2 . 5  "_s, Entry::Typed, false},
        {"incomplete exponent", u"1e+"_s, Entry::Typed, false},
    };
}

// The boxes: screen, box, and the kind of text it holds.
struct Box {
    ScreenId screen;
    const char* screenName;
    const char* box;
    bool pointName;  // the text becomes a point name in the field book
};

const Box kBoxes[] = {
    {ScreenId::Main, "Form10", "Text1", false},  // job name
    {ScreenId::Benchmark, "Form3", "Combo1", true},
    {ScreenId::Benchmark, "Form3", "Text1", false},
    {ScreenId::Benchmark, "Form3", "Text2", false},
    {ScreenId::TurningPoint, "Form2", "Combo1", true},
    {ScreenId::TurningPoint, "Form2", "Text1", false},
    {ScreenId::TurningPoint, "Form2", "Text2", false},
    {ScreenId::Station, "Form4", "Text1", false},
    {ScreenId::Station, "Form4", "Text2", false},
};

QWidget* TypingTarget(QWidget* form, const char* boxName) {
    auto* box = form->findChild<QWidget*>(QString::fromUtf8(boxName));
    if (auto* combo = qobject_cast<QComboBox*>(box))
        return combo->lineEdit();
    return box;
}

// Clicks into the box and replaces what it holds with text, entered the given way.
void EnterHostile(QWidget* form, const char* boxName, const QString& text, Entry entry) {
    QWidget* target = TypingTarget(form, boxName);
    QVERIFY2(target, boxName);
    QTest::mouseClick(target, Qt::LeftButton);
    switch (entry) {
        case Entry::Typed:
            Retype(target, text);
            break;
        case Entry::OneKey:
            Retype(target, QString());
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, text, Qt::NoModifier);
            break;
        case Entry::Pasted:
            QApplication::clipboard()->setText(text);
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            break;
    }
}

// A number as the program shows it: general form or three decimals, never inf or nan, never
// "-0" or "-0.000", and never more than 15 significant digits (binary noise such as
// 0.30000000000000004).
QString NumberFault(const QString& text) {
    static const QRegularExpression shape(u"^-?[0-9]+(\\.[0-9]+)?(E[+-][0-9]{2,3})?$"_s);
    if (!shape.match(text).hasMatch())
        return u"not a number: "_s + text.left(40);
    if (text == u"-0"_s || text == u"-0.000"_s)
        return u"negative zero: "_s + text;
    QString digits = text.section(u'E', 0, 0);
    digits.remove(u'-');
    digits.remove(u'.');
    while (digits.startsWith(u'0')) digits.remove(0, 1);
    while (digits.endsWith(u'0')) digits.chop(1);
    if (digits.size() > 15)
        return u"more than 15 significant digits: "_s + text.left(40);
    return QString();
}

// Checks the echo labels of the loaded entry screens and every number cell of the field book.
// nameRows are the rows whose first cell is a point name (free text).
void CheckNumbers(const Program& p, const QList<qsizetype>& nameRows) {
    const struct {
        ScreenId screen;
        QStringList echoes;
    } echoes[] = {{ScreenId::Benchmark, {u"Label6"_s}},
                  {ScreenId::TurningPoint, {u"Label7"_s, u"Label8"_s}},
                  {ScreenId::Station, {u"Label6"_s}}};
    for (const auto& screen : echoes) {
        const Form* form = p.Loaded(screen.screen);
        if (!form)
            continue;
        for (const QString& name : screen.echoes) {
            const QString fault = NumberFault(form->findChild<QLabel*>(name)->text());
            QVERIFY2(fault.isEmpty(), qPrintable(name + u": "_s + fault));
        }
    }
    const QStringList rows = BookRows(p);
    for (qsizetype row = 1; row < rows.size(); ++row) {
        const QStringList cells = rows[row].split(u'|');
        for (int col = nameRows.contains(row) ? 1 : 0; col < cells.size(); ++col) {
            if (cells[col].isEmpty())
                continue;
            const QString fault = NumberFault(cells[col]);
            QVERIFY2(fault.isEmpty(),
                     qPrintable(u"row %1 column %2: "_s.arg(row).arg(col) + fault));
        }
    }
}

// A freshly shown station screen proposes NextStationNo, a whole number in range.
void CheckProposal(const Program& p) {
    const Form* station = p.Loaded(ScreenId::Station);
    QVERIFY(station);
    const QString text = station->findChild<QLineEdit*>(u"Text2"_s)->text();
    bool ok = false;
    const int proposed = text.toInt(&ok);
    QVERIFY2(ok && proposed >= -32768 && proposed <= 32767, qPrintable(text));
    QCOMPARE(proposed, int(p.Book().NextStationNo()));
}

QStringList ViewerRows(const ViewerScreen& viewer) {
    QStringList rows;
    const Grid& grid = viewer.Grid1();
    for (qsizetype row = 0; row < grid.Rows(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid.Cols(); ++col) cells << grid.CellText(row, col);
        rows << cells.join(u'|');
    }
    return rows;
}

}  // namespace

class HostileInputTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void everyBoxTakesHostileText_data();
    void everyBoxTakesHostileText();

  private:
    QTemporaryDir dir_;
};

void HostileInputTest::everyBoxTakesHostileText_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("hostile");
    const QList<Hostile> texts = HostileTexts();
    for (int b = 0; b < int(std::size(kBoxes)); ++b) {
        for (int h = 0; h < texts.size(); ++h) {
            QTest::addRow("%s.%s: %s", kBoxes[b].screenName, kBoxes[b].box, texts[h].name)
                << b << h;
        }
    }
}

void HostileInputTest::everyBoxTakesHostileText() {
    QFETCH(int, box);
    QFETCH(int, hostile);
    const Box& where = kBoxes[box];
    const Hostile what = HostileTexts()[hostile];
    auto entered = [&](ScreenId screen, const char* name, const QString& ordinary) {
        return screen == where.screen && qstrcmp(name, where.box) == 0 ? what.text : ordinary;
    };

    Session s;
    Program& p = s.program;
    QList<qsizetype> nameRows{1};

    // Main screen: the job name.
    Form* main = p.Show(ScreenId::Main);
    ChooseNewJobPage(main);
    if (where.screen == ScreenId::Main) {
        EnterHostile(main, "Text1", what.text, what.entry);
        Click(main, MainScreen::kStartButton);  // START
        Flush();
        if (p.IsLoaded(ScreenId::Main)) {
            // Nothing left of the name once the box had its say: asked for one.
            QCOMPARE(s.dialogs.messages, QStringList{u"ファイル名を入力してください"_s});
            return;
        }
        QVERIFY(!p.JobName.isEmpty());
        QVERIFY(p.JobName.size() <= 32767);
    } else {
        StartJob(p, u"hostile"_s);
        Flush();
    }
    QVERIFY(p.IsLoaded(ScreenId::FieldBook));

    // Benchmark; on to the turning point when that is the screen under test, else to stations.
    Form* bench = p.Loaded(ScreenId::Benchmark);
    QVERIFY(bench);
    QCOMPARE(Caption(bench, BenchmarkScreen::kJobLabel), p.JobName);
    for (const auto& [name, ordinary] : {std::pair{"Combo1", u"BM"_s}, std::pair{"Text1", u"100"_s},
                                         std::pair{"Text2", u"1.5"_s}}) {
        const QString text = entered(ScreenId::Benchmark, name, ordinary);
        if (text == ordinary)
            Enter(bench, name, text);
        else
            EnterHostile(bench, name, text, what.entry);
        if (QTest::currentTestFailed())
            return;
    }
    CheckNumbers(p, nameRows);
    if (QTest::currentTestFailed())
        return;
    const bool viaTurningPoint = where.screen == ScreenId::TurningPoint;
    Click(bench, viaTurningPoint ? "SSCommand3" : "SSCommand1");  // NEXT TP→ or NEXT→
    Flush();
    QCOMPARE(p.Book().RowCount(), 2);

    if (viaTurningPoint) {
        Form* tp = p.Loaded(ScreenId::TurningPoint);
        QVERIFY(tp);
        for (const auto& [name, ordinary] :
             {std::pair{"Combo1", u"TP1"_s}, std::pair{"Text2", u"2.25"_s},
              std::pair{"Text1", u"1.1"_s}}) {
            const QString text = entered(ScreenId::TurningPoint, name, ordinary);
            if (text == ordinary)
                Enter(tp, name, text);
            else
                EnterHostile(tp, name, text, what.entry);
            if (QTest::currentTestFailed())
                return;
        }
        CheckNumbers(p, nameRows);
        if (QTest::currentTestFailed())
            return;
        Click(tp, TurningPointScreen::kNextStationButton);  // NEXT→ records and goes on to stations
        Flush();
        nameRows << 2;
        QCOMPARE(p.Book().RowCount(), 3);
    }

    // Two stations: the box under test in the first, ordinary ones in the second.
    for (int n = 0; n < 2; ++n) {
        Form* station = p.Loaded(ScreenId::Station);
        QVERIFY(station);
        CheckProposal(p);
        CheckNumbers(p, nameRows);
        if (QTest::currentTestFailed())
            return;
        const bool here = n == 0 && where.screen == ScreenId::Station;
        if (here && qstrcmp(where.box, "Text2") == 0)
            EnterHostile(station, "Text2", what.text, what.entry);
        if (here && qstrcmp(where.box, "Text1") == 0)
            EnterHostile(station, "Text1", what.text, what.entry);
        else
            Enter(station, StationScreen::kFsBox, n == 0 ? u"1.2"_s : u"0.8"_s);
        CheckNumbers(p, nameRows);
        if (QTest::currentTestFailed())
            return;
        Click(station, StationScreen::kNextStationButton);  // NEXT→
        Flush();
    }
    CheckProposal(p);
    CheckNumbers(p, nameRows);
    if (QTest::currentTestFailed())
        return;
    const QStringList book = BookRows(p);
    QCOMPARE(book.size(), p.Book().RowCount());
    if (where.pointName && what.nameKept)
        QCOMPARE(book.value(nameRows.back()).section(u'|', 0, 0), QString::fromUtf8(what.nameKept));

    // FINISH, SAVE.
    Click(p.Loaded(ScreenId::FieldBook), "SSCommand1");
    Flush();
    Form* finish = p.Loaded(ScreenId::Finish);
    QVERIFY(finish);
    const QString path = dir_.filePath(QString::fromLatin1(QTest::currentDataTag())
                                           .replace(QRegularExpression(u"[^A-Za-z0-9]"_s), u"_"_s) +
                                       u".ldb"_s);
    s.dialogs.AnswerFile(path);
    Click(finish, FinishScreen::kSaveButton);
    Flush();
    QCOMPARE(s.dialogs.requests.back().initialName, p.JobName);

    // The first row holding a text the file cannot carry (what the box let through decides).
    qsizetype refusedRow = -1;
    for (qsizetype row = 0; row < book.size() && refusedRow < 0; ++row) {
        for (const QString& cell : book[row].split(u'|')) {
            if (CheckLdbText(cell).reason != LdbRefusal::None)
                refusedRow = row;
        }
    }
    if (where.pointName && what.nameRefused)
        QCOMPARE(refusedRow, nameRows.back());
    if (refusedRow >= 0) {
        // Refused before anything is written, with the row of the name in the message.
        const qsizetype row = refusedRow;
        QCOMPARE(s.dialogs.messages.size(), 1);
        QVERIFY2(s.dialogs.messages.front().startsWith(u"%1 行目の測点"_s.arg(row)),
                 qPrintable(s.dialogs.messages.front()));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(p.IsLoaded(ScreenId::Finish));
        return;
    }
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join(u'\n')));
    QVERIFY(QFileInfo::exists(path));

    // END, YES, OPEN: the viewer shows the same cells.
    Click(finish, FinishScreen::kEndButton);
    Flush();
    Click(p.Loaded(ScreenId::ExitQuestion), "SSCommand1");
    Flush();
    Form* mainAgain = p.Loaded(ScreenId::Main);
    QVERIFY(mainAgain);
    s.dialogs.AnswerFile(path);
    Click(mainAgain, "SSCommand3");
    Flush();
    QVERIFY2(s.dialogs.messages.isEmpty(), qPrintable(s.dialogs.messages.join(u'\n')));
    const auto* viewer = p.Loaded<ViewerScreen>();
    QVERIFY(viewer);
    const QStringList reopened = ViewerRows(*viewer);
    QCOMPARE(reopened.size(), book.size());
    for (qsizetype row = 0; row < book.size(); ++row)
        QVERIFY2(ReadsBackAs(book[row], reopened[row]), qPrintable(u"row %1"_s.arg(row)));
}

QTEST_MAIN(HostileInputTest)
#include "tst_hostileinput.moc"
