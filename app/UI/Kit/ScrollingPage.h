#pragma once

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace orvalis {

// Makes `page` a vertically scrolling page: a frameless scroll area fills it and holds
// `content` (a plain widget when null), whose returned column has `padding` on every edge and
// `spacing` between its items.
QVBoxLayout* makeScrollingPage(QWidget* page, int padding, int spacing, QWidget* content = nullptr,
                               QScrollArea** scrollArea = nullptr);

} // namespace orvalis
