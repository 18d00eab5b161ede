// Program body of the desktop program; the start-up chain is being built.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, "Vendrakolith", "The desktop program is not built yet.");
    return 0;
}
