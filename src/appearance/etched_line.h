#pragma once

#include <QWidget>

namespace folia {

// An etched separator line: one pixel in the button shadow colour with one
// pixel in the button highlight colour under it. It keeps itself two pixels
// (30 twips) high whatever height it is given; the width is the host's.
class EtchedLine : public QWidget {
    Q_OBJECT

public:
    explicit EtchedLine(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace folia
