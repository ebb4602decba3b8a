#include "ui/textfit.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace kovanta {

namespace {

bool Fits(const QFont& font, const QString& text, int width) {
    return QFontMetricsF(font).horizontalAdvance(text) <= width;
}

}  // namespace

QFont FontFitting(const QFont& font, const QString& text, int width) {
    if (text.isEmpty() || Fits(font, text, width))
        return font;
    QFont fitted = font;
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    // Condensing keeps the size the screen was designed with, so it comes first.
    int stretch = std::max(kMinStretch, int(std::floor(100.0 * width / natural)));
    for (; stretch >= kMinStretch; --stretch) {
        fitted.setStretch(stretch);
        if (Fits(fitted, text, width))
            return fitted;
    }
    fitted.setStretch(kMinStretch);
    qreal points = fitted.pointSizeF() > 0 ? fitted.pointSizeF() : 9;
    const qreal condensed = QFontMetricsF(fitted).horizontalAdvance(text);
    points = std::floor(points * width / condensed * 4) / 4;
    for (; points > 1; points -= 0.25) {
        fitted.setPointSizeF(points);
        if (Fits(fitted, text, width))
            return fitted;
    }
    return fitted;
}

QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const QString native = QDir::fromNativeSeparators(path);
    const QStringList parts = native.split(u'/');
    const QString ellipsis = QStringLiteral("…/");
    // Drop leading folders one by one until the rest fits.
    for (qsizetype first = 1; first < parts.size(); ++first) {
        const QString tail = ellipsis + parts.mid(first).join(u'/');
        if (metrics.horizontalAdvance(tail) <= width)
            return tail;
    }
    return metrics.elidedText(parts.last(), Qt::ElideLeft, width);
}

FittingLabel::FittingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void FittingLabel::SetPathMode(bool on) {
    pathMode_ = on;
    update();
}

QString FittingLabel::DisplayedText() const {
    if (pathMode_)
        return ElidedPath(text(), fontMetrics(), contentsRect().width());
    return text();
}

QFont FittingLabel::DisplayedFont() const {
    return FontFitting(font(), DisplayedText(), contentsRect().width());
}

void FittingLabel::paintEvent(QPaintEvent* event) {
    const QString shown = DisplayedText();
    const QFont shownFont = FontFitting(font(), shown, contentsRect().width());
    if (shown == text() && shownFont == font()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(shownFont);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

}  // namespace kovanta
