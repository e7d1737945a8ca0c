#pragma once

#include <QFont>

namespace orvalis::Typography {

// Text styles in pixel sizes; "rounded" figures use the same family in bold.
enum class TextStyle { largeTitle, title2, title3, headline, body, callout, subheadline, caption, caption2 };

// Made once per style: pages ask for them on every paint.
const QFont& font(TextStyle style);
// The height of a line in `style` (QFontMetricsF::height), measured once per style.
qreal lineHeight(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
// An explicit size, for figures and labels that are not one of the styles.
QFont font(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// Fixed-pitch text: snippets, ports, item labels.
QFont monospaced(qreal pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace orvalis::Typography
