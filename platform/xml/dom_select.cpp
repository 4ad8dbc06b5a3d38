// Selection of nodes by an XPath 1.0 expression through libxml2, with the
// given node as the context. Names are matched exactly, as in XPath; the
// compiler's complaint about a bad expression becomes the error's text.
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>

#include "platform/xml/dom.h"
#include "platform/xml/dom_internal.h"

namespace zov::xml::internal {

namespace {

void OnSelectError(void* userData, xmlError* e) {
  auto* message = static_cast<std::string*>(userData);
  if (!message->empty() || !e || !e->message) return;
  *message = e->message;
  while (!message->empty() && (message->back() == '\n' || message->back() == ' ')) message->pop_back();
}

}  // namespace

std::vector<xmlNode*> Select(xmlNode* context, std::string_view expression, bool firstOnly) {
  InitLibrary();
  std::string text(expression);
  if (text.empty() || text.size() != expression.size())
    throw DomError(ErrorKind::kSelection, "The selection expression is empty.");
  xmlDoc* doc = context->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDoc*>(context) : context->doc;
  std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContext*)> ctx(xmlXPathNewContext(doc), xmlXPathFreeContext);
  if (!ctx) throw std::bad_alloc();
  std::string message;
  ctx->node = context;
  ctx->error = OnSelectError;
  ctx->userData = &message;
  std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObject*)> result(xmlXPathEvalExpression(X(text), ctx.get()),
                                                                   xmlXPathFreeObject);
  // An error during evaluation may still leave a result, then partial: a
  // selection is all the nodes or a failure, never some of them.
  if (!result || !message.empty()) {
    if (message.empty()) message = "Invalid expression";
    throw DomError(ErrorKind::kSelection, message + ": " + text);
  }
  if (result->type != XPATH_NODESET)
    throw DomError(ErrorKind::kSelection, "The expression does not select nodes: " + text);
  std::vector<xmlNode*> nodes;
  if (xmlNodeSet* set = result->nodesetval) {
    for (int i = 0; i < set->nodeNr; ++i) {
      xmlNode* n = set->nodeTab[i];
      // Namespace nodes are libxml2's own copies, not nodes of the tree.
      if (!n || n->type == XML_NAMESPACE_DECL) continue;
      nodes.push_back(n);
      if (firstOnly) break;
    }
  }
  return nodes;
}

}  // namespace zov::xml::internal
