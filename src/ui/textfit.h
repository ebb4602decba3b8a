// Texts drawn whole in a fixed space: the screens' sizes are fixed by their definitions, and a
// reading cut short by a digit is a wrong reading.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QString>

namespace kovanta {

// The font that draws text within width pixels: font itself when the text fits; otherwise the
// same face condensed (down to kMinStretch), and only when that is not enough, also smaller.
QFont FontFitting(const QFont& font, const QString& text, int width);
inline constexpr int kMinStretch = 75;

// path shortened from the left by whole folders, so that the file name stays readable:
// "…/river/現場B.ldb". A file name alone too wide loses its start. A path that fits is returned
// as it is.
QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width);

// The label of every screen. Its text stays what was set; only the drawing adapts: a text wider
// than the label is drawn condensed, or (path mode) elided by folders with the file name kept.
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
    void paintEvent(QPaintEvent* event) override;

  private:
    bool pathMode_ = false;
};

}  // namespace kovanta
