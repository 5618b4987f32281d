// The multipart form that the crash report is posted as.
#include "net/http_client.h"

// The body is built first because the header must state its length. An empty list still gives the
// closing boundary, 12 bytes; a null value gives an empty part.
void BuildFormBody(String& out, const FormField* fields) {
  String body;
  for (const FormField* f = fields; f->name && *f->name; ++f) {
    body.Append("--AaB03x\r\nContent-Disposition: form-data; name=\"");
    body.Append(f->name);
    body.Append("\"\r\n\r\n");
    if (f->value) body.Append(f->value);
    body.Append("\r\n");
  }
  body.Append("--AaB03x--\r\n");
  out.Assign("Content-Type: multipart/form-data; boundary=AaB03x\r\n");
  out.AppendFormat("Content-Length: %d\r\n\r\n", int(body.Length()));
  out.Append(body);
}
