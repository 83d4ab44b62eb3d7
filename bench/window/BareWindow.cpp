// The yardstick for the program's start-up: a plain Qt window of the same size with a few dozen labels,
// started and measured the same way.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("BareQtWindow");
    auto* grid = new QGridLayout(&window);
    for (int i = 0; i < 40; ++i) {
        grid->addWidget(new QLabel(QString("Label %1").arg(i)), i / 4, i % 4);
    }
    window.resize(800, 572);
    window.show();
    return app.exec();
}
