/*
 * One shared ShownPicture, made on the first call and kept afterwards.
 */
#include "host/web/shown_picture.h"

namespace host::web {

ShownPicture& LastShownPicture() {
  static ShownPicture picture;
  return picture;
}

}  // namespace host::web
