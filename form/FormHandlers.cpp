#include "form/Form.h"

const ClickRow kClickHandlers[13] = {
    {Control::Button1, &Form::Button1Click},   {Control::Button2, &Form::Button2Click},
    {Control::Button3, &Form::Button3Click},   {Control::Button4, &Form::Button4Click},
    {Control::Button5, &Form::Button5Click},   {Control::Button6, &Form::Button6Click},
    {Control::Button7, &Form::Button7Click},   {Control::Button8, &Form::Button8Click},
    {Control::Button9, &Form::Button9Click},   {Control::Button10, &Form::Button10Click},
    {Control::Button11, &Form::Button11Click}, {Control::Button12, &Form::Button12Click},
    {Control::Button13, &Form::Button13Click},
};

// End is also the tick of the increasing-time run's timer.
const TickRow kTickHandlers[2] = {
    {Timer::Timer1, &Form::Button8Click},
    {Timer::Timer2, &Form::Timer2Timer},
};
