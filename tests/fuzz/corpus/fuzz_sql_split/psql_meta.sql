select 1;
\connect other
COPY public.t (a, b) FROM stdin;
1	2
\.
