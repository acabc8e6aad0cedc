/* Placeholder translation unit until the JNI binding exists. */
int indoormap_no_binding_yet;
