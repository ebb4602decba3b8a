#include "ui/textfit.h"

#include <QDir>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <cmath>

#include "core/conversions.h"

namespace kovanta {

namespace {

bool Fits(const QFont& font, const QString& text, int width) {
    return QFontMetricsF(font).horizontalAdvance(text) <= width;
}

}  // namespace

QFont FontFitting(const QFont& font, const QString& text, int width, qreal minPoints) {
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
    const qreal least = std::max<qreal>(1, minPoints);
    points = std::max(least, std::floor(points * width / condensed * 4) / 4);
    for (; points >= least; points -= 0.25) {
        fitted.setPointSizeF(points);
        if (Fits(fitted, text, width))
            return fitted;
    }
    fitted.setPointSizeF(least);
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

qreal FittingLabel::LeastPoints(const QString& shown) const {
    return IsNumberText(shown) ? 0 : font().pointSizeF() * kMinTextScale;
}

FittingLabel::Shown FittingLabel::Displayed() const {
    const int width = contentsRect().width();
    if (pathMode_)
        return {ElidedPath(text(), fontMetrics(), width), font()};
    const QFont fitted = FontFitting(font(), text(), width, LeastPoints(text()));
    if (IsNumberText(text()))
        return {text(), fitted};
    const QString shown = QFontMetrics(fitted).elidedText(text(), Qt::ElideRight, width);
    if (shown == text())
        return {shown, fitted};
    return {shown, FontFitting(font(), shown, width, LeastPoints(shown))};
}

QString FittingLabel::DisplayedText() const {
    return Displayed().text;
}

QFont FittingLabel::DisplayedFont() const {
    return Displayed().font;
}

bool FittingLabel::event(QEvent* event) {
    // A text cut short shows whole as the tooltip, unless the screen gave one of its own.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (DisplayedText() != text())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void FittingLabel::paintEvent(QPaintEvent* event) {
    const auto [shown, shownFont] = Displayed();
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
