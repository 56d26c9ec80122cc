#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel placeholder(QStringLiteral("Frameloom"));
    placeholder.resize(480, 460);
    placeholder.show();
    return app.exec();
}
