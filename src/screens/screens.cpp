#include "screens/form1.h"
#include "screens/form10.h"
#include "screens/form2.h"
#include "screens/form3.h"
#include "screens/form4.h"
#include "screens/form5.h"
#include "screens/form6.h"
#include "screens/form7.h"
#include "screens/form8.h"
#include "screens/form9.h"
#include "screens/program.h"

namespace kovanta {

Form* CreateScreen(ScreenId id, Program& program) {
    switch (id) {
        case ScreenId::Form1:
            return new Form1(program);
        case ScreenId::Form2:
            return new Form2(program);
        case ScreenId::Form3:
            return new Form3(program);
        case ScreenId::Form4:
            return new Form4(program);
        case ScreenId::Form5:
            return new Form5(program);
        case ScreenId::Form6:
            return new Form6(program);
        case ScreenId::Form7:
            return new Form7(program);
        case ScreenId::Form8:
            return new Form8(program);
        case ScreenId::Form9:
            return new Form9(program);
        case ScreenId::Form10:
            return new Form10(program);
    }
    return nullptr;
}

}  // namespace kovanta
