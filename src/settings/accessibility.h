#pragma once

namespace dawnlet {

// Teaches assistive technologies about the form's own controls: day cells
// and switches as check boxes that can be toggled (a day cell also selected
// while on), the radio buttons' group, and each schedule row as a list item
// named after its schedule with the actions "Move Up" and "Move Down", and
// the time and date fields as spin boxes whose value is the text they show
// and whose Increase and Decrease step the chosen section.
// Safe to call more than once.
void installFormAccessibility();

}  // namespace dawnlet
