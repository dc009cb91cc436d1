#pragma once
// The smallest application with a document and the listing's form, for
// tests of the Qt backend that need a main window but no archive logic.

#include <memory>

#include "platform/framework.h"
#include "resources/resources.h"

namespace ostrel::test {

class OneDocumentApp : public CWinApp {
public:
    OneDocumentApp() : CWinApp(kAppTitle)
    {
        SetDocTemplate(std::make_unique<CDocument>(),
                       std::make_unique<CFormView>(ListingFormTemplate()));
    }
};

}  // namespace ostrel::test
