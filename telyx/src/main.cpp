#include "ui/shell.h"

int main(int argc, char** argv)
{
    return telyx::ui::RunTelyx(argc, argv);
}
