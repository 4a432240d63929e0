/*
 * Keeps the single installed box presenter, which stays nullptr until SetBoxPresenter is called.
 */
#include "sub/boxes.h"

namespace brq {

namespace {
BoxPresenter* presenter = nullptr;
}  // namespace

BoxPresenter* TheBoxPresenter() { return presenter; }
void SetBoxPresenter(BoxPresenter* p) { presenter = p; }

}  // namespace brq
