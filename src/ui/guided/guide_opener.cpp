#include "ui/guided/guide_opener.h"

#include "platform/desktop_services.h"
#include "services/product_info.h"

namespace nrv::ui {

void OpenGuide(TGuidePage) {
  platform::OpenDocument(HelpUrl());
}

}  // namespace nrv::ui
