// The yardsticks the program's window is measured against, each a plain Qt window of the program's size:
// by default a few dozen labels (start-up and rest), with --lights the mouse's seven small lights and with
// --keyboard-lights the keyboard picture's 126 caps, repainted 30 times a second (the animated device
// picture).
#include <QApplication>
#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The mouse picture's light buttons, where the page puts them.
constexpr std::array<QRect, 7> kLights = {
    QRect(354, 150, 32, 56), QRect(305, 290, 20, 36), QRect(305, 322, 20, 36), QRect(305, 354, 20, 36),
    QRect(415, 290, 20, 36), QRect(415, 322, 20, 36), QRect(415, 354, 20, 36)};

// The keyboard picture's caps: 126 of them in six rows over its place on the page.
std::vector<QRect> KeyboardLights() {
    std::vector<QRect> lights;
    for (int i = 0; i < 126; ++i) {
        lights.emplace_back(262 + (i % 21) * 24, 170 + (i / 21) * 23, 21, 20);
    }
    return lights;
}

class Lights : public QWidget {
  public:
    explicit Lights(std::vector<QRect> lights) : lights_(std::move(lights)) {
        setWindowTitle("BareQtLights");
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            hue_ = (hue_ + 3) % 360;
            for (const QRect& light : lights_) {
                update(light);
            }
        });
        timer_.start(1000 / 30);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(0x16, 0x1a, 0x22));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (size_t i = 0; i < lights_.size(); ++i) {
            if (lights_[i].intersects(event->rect())) {
                painter.setBrush(QColor::fromHsv((hue_ + static_cast<int>(i) * 40) % 360, 255, 255));
                painter.drawRoundedRect(lights_[i], 6, 6);
            }
        }
    }

  private:
    std::vector<QRect> lights_;
    QTimer timer_;
    int hue_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    if (argc > 1 && std::strcmp(argv[1], "--lights") == 0) {
        window = std::make_unique<Lights>(std::vector<QRect>(kLights.begin(), kLights.end()));
    } else if (argc > 1 && std::strcmp(argv[1], "--keyboard-lights") == 0) {
        window = std::make_unique<Lights>(KeyboardLights());
    } else {
        window = std::make_unique<QWidget>();
        window->setWindowTitle("BareQtWindow");
        auto* grid = new QGridLayout(window.get());
        for (int i = 0; i < 40; ++i) {
            grid->addWidget(new QLabel(QString("Label %1").arg(i)), i / 4, i % 4);
        }
    }
    window->resize(800, 572);
    window->show();
    return app.exec();
}
