// Texts drawn whole in a fixed space: the screens' sizes are fixed by their definitions, and a
// reading cut short by a digit is a wrong reading.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QStringView>

namespace kovanta {

// The font that draws text within width pixels: font itself when the text fits; otherwise the
// same face condensed (down to kMinStretch), and only when that is not enough, also smaller,
// but not below minPoints (the text may then still be too wide).
QFont FontFitting(const QFont& font, const QString& text, int width, qreal minPoints = 0);
inline constexpr int kMinStretch = 75;
// A label's words (a job name) shrink to this share of their size at most and are cut with an
// ellipsis beyond it; a number shrinks as far as it must, since a cut number reads wrong.
inline constexpr qreal kMinTextScale = 0.75;

// path shortened from the left by whole folders, so that the file name stays readable:
// "…/river/現場B.ldb". A file name alone too wide loses its start. A path that fits is returned
// as it is.
QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width);

// The label of every screen. Its text stays what was set; only the drawing adapts: a number wider
// than the label is drawn condensed; words are condensed a little and then cut, with the whole
// text as tooltip; a path (path mode) is elided by folders with the file name kept.
class FittingLabel : public QLabel {
    Q_OBJECT
  public:
    explicit FittingLabel(const QString& text, QWidget* parent = nullptr);

    void SetPathMode(bool on);
    bool PathMode() const { return pathMode_; }
    // What is drawn, and in which font.
    QString DisplayedText() const;
    QFont DisplayedFont() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Shown {
        QString text;
        QFont font;
    };
    // The text and font together: painting asks for both, and they come from one fitting.
    Shown Displayed() const;
    qreal LeastPoints(const QString& shown) const;

    bool pathMode_ = false;
};

}  // namespace kovanta
