// Program module of Capsotta: the entry alone.

#include "Capsotta1.h"
#include "startup/command_line.h"

int main(int argc, char* argv[]) {
    startup::HandleCommandLine(argc, argv);
    Application->CreateForm(TForm1::Class(), Form1);
    Application->Run();
}
